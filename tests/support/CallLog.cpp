/*
 * Keeps a record of calls as text that tests can compare, and gives back the answers they have
 * scripted. The describe overloads turn arguments into strings, record stores them in call order,
 * and callsTo, count and names read that list. Answers are held apart from the calls, by operation
 * name, so asking for one records nothing.
 */
#include "support/CallLog.h"

#include <QString>

#include <cstdio>

namespace zem::test {

std::string describe(int value) { return std::to_string(value); }
std::string describe(unsigned value) { return std::to_string(value); }
std::string describe(bool value) { return value ? "true" : "false"; }
// Six significant digits keep float noise out of the text: 0.1f reads 0.1.
std::string describe(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}
std::string describe(const ZChar* text) {
    // Keeps a null pointer distinct from an empty text.
    if (!text) return "null";
    return QString::fromUtf16(text).toStdString();
}
std::string describe(ZChar* text) { return describe(static_cast<const ZChar*>(text)); }
// Addresses change from run to run, so the text tells only whether the pointer is null.
std::string describe(const void* pointer) { return pointer ? "ptr" : "null"; }

std::string toUtf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}
std::u16string toUtf16(const std::string& text) {
    return QString::fromStdString(text).toStdU16String();
}

void CallLog::record(std::initializer_list<std::string> parts) {
    Call call;
    auto it = parts.begin();
    if (it != parts.end()) call.name = *it++;
    call.args.assign(it, parts.end());
    m_calls.push_back(std::move(call));
}

std::vector<Call> CallLog::callsTo(const std::string& name) const {
    std::vector<Call> found;
    for (const Call& call : m_calls)
        if (call.name == name) found.push_back(call);
    return found;
}

int CallLog::count(const std::string& name) const {
    int n = 0;
    for (const Call& call : m_calls) n += call.name == name ? 1 : 0;
    return n;
}

std::vector<std::string> CallLog::names() const {
    std::vector<std::string> result;
    result.reserve(m_calls.size());
    for (const Call& call : m_calls) result.push_back(call.name);
    return result;
}

double CallLog::answerReal(const std::string& name) {
    auto queued = m_queued.find(name);
    // A queue that has been used up stays in the map, so finding it is not enough.
    if (queued != m_queued.end() && !queued->second.empty()) {
        const double value = queued->second.front();
        queued->second.pop_front();
        return value;
    }
    auto fixed = m_fixed.find(name);
    return fixed != m_fixed.end() ? fixed->second : 0.0;
}

// Uses up a queued answer just as answerReal does, and cuts off the fraction: 2.9 gives 2.
int CallLog::answer(const std::string& name) { return static_cast<int>(answerReal(name)); }

}  // namespace zem::test
