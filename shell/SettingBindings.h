// A form's table of controls bound to values of its document. Each row names a control, how the
// document's value is read and written, for lists the codes the document keeps for the entries,
// what a user's change does to the lighting preset and what the form does after writing. One
// table fills every control (under the form's ignore flag) and writes each user change, so the
// two directions cannot drift apart. Controls whose entries or meaning depend on other values
// (channel lists, file choices) stay with handlers of their own. UI thread only; the table lives
// as long as the form and its controls.
#pragma once

#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace zem {

// What a user's change of a value does to the lighting preset the document names.
enum class PresetRule {
    Keep,         // the preset stays selected
    LeaveScheme,  // a stored scheme is left for "<Custom>"; a built-in preset stays selected
    Custom,       // the preset becomes "<Custom>"
};

// The codes a document stores for the entries of a list: entry i stands for code(i). Without
// codes an entry is its own code. A code outside the map shows as entry 0, and an entry outside
// it (none selected) is stored as the first code.
class CodeMap {
public:
    CodeMap() = default;
    CodeMap(std::initializer_list<int> codes) : m_codes(codes) {}

    int code(int entry) const {
        if (m_codes.empty()) return entry;
        return entry >= 0 && entry < static_cast<int>(m_codes.size()) ? m_codes[static_cast<size_t>(entry)]
                                                                       : m_codes.front();
    }
    int entry(int code) const {
        if (m_codes.empty()) return code;
        for (size_t i = 0; i < m_codes.size(); ++i)
            if (m_codes[i] == code) return static_cast<int>(i);
        return 0;
    }

private:
    std::vector<int> m_codes;
};

template <class Target>
class SettingBindings {
public:
    // One bound control. The builder calls set its rules after binding.
    class Binding {
    public:
        // What the change does to the lighting preset (before the value is written).
        Binding& preset(PresetRule rule) {
            m_rule = rule;
            return *this;
        }
        // Runs after the value is written: refreshing the host, rebuilding what depends on it.
        Binding& then(std::function<void()> refresh) {
            m_refresh = std::move(refresh);
            return *this;
        }
        // Runs after every user change, written or not: enabling controls that follow the value.
        Binding& afterwards(std::function<void()> update) {
            m_afterwards = std::move(update);
            return *this;
        }
        // A user's change counts only while `writable` says so (a window not yet attached to its
        // target ignores its controls).
        Binding& when(std::function<bool()> writable) {
            m_writable = std::move(writable);
            return *this;
        }
        // A change that leaves the document's value as it is writes nothing and refreshes nothing.
        Binding& onlyChanges() {
            m_onlyChanges = true;
            return *this;
        }
        QWidget* control() const { return m_control; }

    private:
        friend class SettingBindings;
        QWidget* m_control = nullptr;
        std::function<void(Target&)> m_show;
        std::function<void(Target&)> m_store;
        std::function<bool(Target&)> m_unchanged;
        std::function<bool()> m_chosen;
        std::function<bool()> m_writable;
        std::function<void()> m_refresh;
        std::function<void()> m_afterwards;
        PresetRule m_rule = PresetRule::Keep;
        bool m_onlyChanges = false;
        std::vector<QMetaObject::Connection> m_connections;
    };

    // ignore: the form's flag that its handlers test; target: the document now edited (or null).
    SettingBindings(int& ignore, std::function<Target*()> target) : m_ignore(ignore), m_target(std::move(target)) {}
    // The controls may outlive the table while their form is taken down: they no longer reach it.
    ~SettingBindings() {
        for (const auto& b : m_bindings)
            for (const auto& connection : b->m_connections) QObject::disconnect(connection);
    }
    SettingBindings(const SettingBindings&) = delete;
    SettingBindings& operator=(const SettingBindings&) = delete;

    // How the form applies a preset rule other than Keep.
    void setPresetRule(std::function<void(PresetRule)> apply) { m_applyPreset = std::move(apply); }

    // A check box: checked while the value is not 0; writes 1 or 0 (true or false).
    template <class Get, class Set>
    Binding& check(QCheckBox* box, Get get, Set set) {
        using V = Value<Get>;
        Binding& b = add(box);
        b.m_show = [box, get](Target& t) { box->setChecked(std::invoke(get, t) != V{}); };
        b.m_store = [box, set](Target& t) { std::invoke(set, t, static_cast<V>(box->isChecked() ? 1 : 0)); };
        b.m_unchanged = [box, get](Target& t) { return (std::invoke(get, t) != V{}) == box->isChecked(); };
        b.m_connections.push_back(QObject::connect(box, &QCheckBox::toggled, box, [this, &b] { changed(b); }));
        return b;
    }

    // A list: shows the entry of the value's code, writes the code of the chosen entry; with no
    // entry chosen nothing is written.
    template <class Get, class Set>
    Binding& list(QComboBox* list, Get get, Set set, CodeMap codes = {}) {
        using V = Value<Get>;
        Binding& b = add(list);
        b.m_show = [list, get, codes](Target& t) {
            list->setCurrentIndex(codes.entry(static_cast<int>(std::invoke(get, t))));
        };
        b.m_store = [list, set, codes](Target& t) {
            std::invoke(set, t, static_cast<V>(codes.code(list->currentIndex())));
        };
        b.m_unchanged = [list, get, codes](Target& t) {
            return static_cast<int>(std::invoke(get, t)) == codes.code(list->currentIndex());
        };
        b.m_chosen = [list] { return list->currentIndex() >= 0; };
        b.m_connections.push_back(
            QObject::connect(list, &QComboBox::currentIndexChanged, list, [this, &b] { changed(b); }));
        return b;
    }

    // A whole-number box.
    template <class Get, class Set>
    Binding& number(QSpinBox* box, Get get, Set set) {
        using V = Value<Get>;
        Binding& b = add(box);
        b.m_show = [box, get](Target& t) { box->setValue(static_cast<int>(std::invoke(get, t))); };
        b.m_store = [box, set](Target& t) { std::invoke(set, t, static_cast<V>(box->value())); };
        b.m_unchanged = [box, get](Target& t) { return static_cast<int>(std::invoke(get, t)) == box->value(); };
        b.m_connections.push_back(QObject::connect(box, &QSpinBox::valueChanged, box, [this, &b] { changed(b); }));
        return b;
    }

    // A slider (whole positions).
    template <class Get, class Set>
    Binding& number(QAbstractSlider* slider, Get get, Set set) {
        using V = Value<Get>;
        Binding& b = add(slider);
        b.m_show = [slider, get](Target& t) { slider->setValue(static_cast<int>(std::invoke(get, t))); };
        b.m_store = [slider, set](Target& t) { std::invoke(set, t, static_cast<V>(slider->value())); };
        b.m_unchanged = [slider, get](Target& t) { return static_cast<int>(std::invoke(get, t)) == slider->value(); };
        b.m_connections.push_back(
            QObject::connect(slider, &QAbstractSlider::valueChanged, slider, [this, &b] { changed(b); }));
        return b;
    }

    // A decimal box; a whole-number value is written rounded to the nearest whole number.
    template <class Get, class Set>
    Binding& number(NumberBox* box, Get get, Set set) {
        using V = Value<Get>;
        Binding& b = add(box);
        b.m_show = [box, get](Target& t) { box->setValue(static_cast<double>(std::invoke(get, t))); };
        b.m_store = [box, set](Target& t) { std::invoke(set, t, read<V>(*box)); };
        b.m_unchanged = [box, get](Target& t) { return std::invoke(get, t) == read<V>(*box); };
        b.m_connections.push_back(QObject::connect(box, &NumberBox::valueChanged, box, [this, &b] { changed(b); }));
        return b;
    }

    // The rules of two bindings set at once (the boxes of a pair).
    class Both {
    public:
        Both(Binding& first, Binding& second) : m_first(first), m_second(second) {}
        Both& when(const std::function<bool()>& writable) {
            m_first.when(writable), m_second.when(writable);
            return *this;
        }
        Both& then(const std::function<void()>& refresh) {
            m_first.then(refresh), m_second.then(refresh);
            return *this;
        }
        Both& onlyChanges() {
            m_first.onlyChanges(), m_second.onlyChanges();
            return *this;
        }

    private:
        Binding& m_first;
        Binding& m_second;
    };

    // Two boxes showing one pair of values (a width and a height): `get` gives the pair, and a
    // change of either box writes both boxes' values through `set(target, first, second)`. With
    // onlyChanges a change is written when either value differs from the target's.
    template <class BoxA, class BoxB, class Get, class Set>
    Both pair(BoxA* first, BoxB* second, Get get, Set set) {
        using V = typename Value<Get>::first_type;
        auto store = [first, second, set](Target& t) { std::invoke(set, t, read<V>(*first), read<V>(*second)); };
        auto unchanged = [first, second, get](Target& t) {
            const auto values = std::invoke(get, t);
            return values.first == read<V>(*first) && values.second == read<V>(*second);
        };
        Binding& a = add(first);
        a.m_show = [first, get](Target& t) { show(*first, std::invoke(get, t).first); };
        a.m_store = store;
        a.m_unchanged = unchanged;
        a.m_connections.push_back(connectValue(first, a));
        Binding& b = add(second);
        b.m_show = [second, get](Target& t) { show(*second, std::invoke(get, t).second); };
        b.m_store = store;
        b.m_unchanged = unchanged;
        b.m_connections.push_back(connectValue(second, b));
        return Both(a, b);
    }

    // The same for a target that hands the pair out through two references (get(first, second)).
    template <class BoxA, class BoxB, class C, class V, class Set>
    Both pair(BoxA* first, BoxB* second, void (C::*get)(V&, V&) const, Set set) {
        return pair(first, second, [get](const Target& t) {
            V a{}, b{};
            (t.*get)(a, b);
            return std::pair<V, V>(a, b);
        }, set);
    }

    // A group of radio buttons: button i stands for code i of the map (its entry i); the first
    // button shows a code outside the map.
    template <class Get, class Set>
    Binding& choice(std::vector<QRadioButton*> buttons, Get get, Set set, CodeMap codes = {}) {
        using V = Value<Get>;
        Binding& b = add(buttons.front());
        auto checked = [buttons] {
            for (size_t i = 0; i < buttons.size(); ++i)
                if (buttons[i]->isChecked()) return static_cast<int>(i);
            return -1;
        };
        b.m_show = [buttons, get, codes](Target& t) {
            const int entry = codes.entry(static_cast<int>(std::invoke(get, t)));
            const bool known = entry >= 0 && entry < static_cast<int>(buttons.size());
            buttons[static_cast<size_t>(known ? entry : 0)]->setChecked(true);
        };
        b.m_store = [checked, set, codes](Target& t) {
            std::invoke(set, t, static_cast<V>(codes.code(checked())));
        };
        b.m_unchanged = [checked, get, codes](Target& t) {
            return static_cast<int>(std::invoke(get, t)) == codes.code(checked());
        };
        b.m_chosen = [checked] { return checked() >= 0; };
        // Only the button switched on reports the change.
        for (QRadioButton* button : buttons)
            b.m_connections.push_back(QObject::connect(button, &QRadioButton::toggled, button, [this, &b](bool on) {
                if (on) changed(b);
            }));
        return b;
    }

    // Treats the control's current value as a user's change (a box left after typing).
    void commit(QWidget* control) {
        for (const auto& b : m_bindings)
            if (b->m_control == control) changed(*b);
    }

    // Shows the document's values in every bound control without writing anything back.
    void fill() {
        Target* t = m_target();
        if (!t) return;
        IgnoreGuard guard(m_ignore);
        for (const auto& b : m_bindings) b->m_show(*t);
    }

    // The bound controls' object names, in the order they were bound.
    QStringList names() const {
        QStringList list;
        for (const auto& b : m_bindings) list << b->m_control->objectName();
        return list;
    }

private:
    template <class Get>
    using Value = std::decay_t<std::invoke_result_t<Get, Target&>>;

    template <class V>
    static V read(const NumberBox& box) {
        if constexpr (std::is_integral_v<V>) return static_cast<V>(std::lround(box.valueDouble()));
        else return static_cast<V>(box.valueDouble());
    }
    template <class V>
    static V read(const QSpinBox& box) {
        return static_cast<V>(box.value());
    }
    template <class V>
    static void show(NumberBox& box, V value) {
        box.setValue(static_cast<double>(value));
    }
    template <class V>
    static void show(QSpinBox& box, V value) {
        box.setValue(static_cast<int>(value));
    }
    QMetaObject::Connection connectValue(NumberBox* box, Binding& b) {
        return QObject::connect(box, &NumberBox::valueChanged, box, [this, &b] { changed(b); });
    }
    QMetaObject::Connection connectValue(QSpinBox* box, Binding& b) {
        return QObject::connect(box, &QSpinBox::valueChanged, box, [this, &b] { changed(b); });
    }

    Binding& add(QWidget* control) {
        m_bindings.push_back(std::make_unique<Binding>());
        m_bindings.back()->m_control = control;
        return *m_bindings.back();
    }

    void changed(const Binding& b) {
        if (m_ignore || (b.m_writable && !b.m_writable())) return;
        Target* t = m_target();
        if (!t) return;
        if (b.m_chosen && !b.m_chosen()) return;
        if (!b.m_onlyChanges || !b.m_unchanged(*t)) {
            if (b.m_rule != PresetRule::Keep && m_applyPreset) m_applyPreset(b.m_rule);
            b.m_store(*t);
            if (b.m_refresh) b.m_refresh();
        }
        if (b.m_afterwards) b.m_afterwards();
    }

    int& m_ignore;
    std::function<Target*()> m_target;
    std::function<void(PresetRule)> m_applyPreset;
    // Each row has a fixed address: the controls' connections refer to it.
    std::vector<std::unique_ptr<Binding>> m_bindings;
};

}  // namespace zem
