// The localizer's two costs: loading a language file (5,000 dialog entries and 254 messages,
// target under 20 ms) and translating a window of 200 controls (target under 2 ms). Each is
// printed as a median of repeated runs next to a machine-independent ratio: loading against a
// bare QXmlStreamReader pass over the same document, translating against visiting the same
// controls with findChildren and reading each text.
#include "shell/ZemLocalizer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Sorting puts the median at index runs / 2: with 21 runs that is index 10, with ten times on
// either side. An even count would give the upper of the two middle values, and runs must be at
// least 1.
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// QString::arg replaces the lowest-numbered marker wherever it occurs, so the form name has to be
// passed before the number. Control 2 of dialog 3 becomes Form3::control2::Text::Control 2.
QByteArray languageFile(int dialogs, int controlsPerDialog, int strings) {
    QString body;
    for (int d = 0; d < dialogs; ++d) {
        const QString form = QStringLiteral("Form%1").arg(d);
        body += QStringLiteral("<DIALOG English=\"%1::%1::Text::Window %2\" Localized=\"%1::%1::Text::Fenster %2\">\n")
                    .arg(form).arg(d);
        for (int c = 0; c < controlsPerDialog; ++c)
            body += QStringLiteral("  <CONTROL English=\"%1::control%2::Text::Control %2\" Localized=\"%1::control%2::Text::Steuerelement %2\"/>\n")
                        .arg(form).arg(c);
        body += QStringLiteral("</DIALOG>\n");
    }
    // The doubled backslash puts a backslash and an n into the document, not a line break.
    for (int s = 1; s <= strings; ++s)
        body += QStringLiteral("<RMASTRING English=\"Message number %1[[%1]]\" Localized=\"Meldung Nummer %1\\nzweite Zeile[[%1]]\"/>\n").arg(s);
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KyWinFormsStrings>\n") + body +
            QStringLiteral("</KyWinFormsStrings>\n")).toUtf8();
}

void bareParse(const QByteArray& document) {
    QXmlStreamReader reader(document);
    int elements = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement) elements += int(reader.attributes().size());
    // The sum cannot be negative here; testing it gives the attribute reads a use, so they cannot
    // be dropped as dead work.
    if (elements < 0) std::puts("");
}

// A window of 200 controls: labels, buttons and check boxes in nested groups.
QWidget* window200() {
    auto* window = new QWidget;
    window->setObjectName(QStringLiteral("Form0"));
    window->setWindowTitle(QStringLiteral("Window"));
    auto* layout = new QVBoxLayout(window);
    // 199 controls and the window itself make 200: 67 labels, 66 buttons and 66 check boxes.
    for (int i = 0; i < 199; ++i) {
        QWidget* control = nullptr;
        switch (i % 3) {
        case 0: control = new QLabel(QStringLiteral("Control %1").arg(i)); break;
        case 1: control = new QPushButton(QStringLiteral("Control %1").arg(i)); break;
        default: control = new QCheckBox(QStringLiteral("Control %1").arg(i)); break;
        }
        control->setObjectName(QStringLiteral("control%1").arg(i));
        // The layout is installed on the window, so adding a control makes it the window's child:
        // findChildren reaches it, and deleting the window deletes it.
        layout->addWidget(control);
    }
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int dialogs = 250, perDialog = 19;  // 250 window entries + 4,750 controls = 5,000 entries
    const QByteArray document = languageFile(dialogs, perDialog, 254);
    // Each run loads into a new localizer and table, so it meets no entries of an earlier run.
    // Their construction and destruction count in the time.
    const double loadMs = medianMs(21, [&] {
        ZemLocalizer localizer;
        ZemStringTable table;
        localizer.Load(document, table.m_pStrings, table.Size());
    });
    const double parseMs = medianMs(21, [&] { bareParse(document); });
    std::printf("load 5000 dialog entries + 254 strings (%lld bytes): median %.2f ms (target < 20 ms); "
                "bare XML pass %.2f ms; ratio load/bare %.2f\n",
                static_cast<long long>(document.size()), loadMs, parseMs, loadMs / parseMs);

    ZemLocalizer localizer;
    ZemStringTable table;
    localizer.Load(document, table.m_pStrings, table.Size());
    std::vector<QWidget*> windows;
    // One window per timed run, built outside the measurement, so that no run meets a window
    // already translated. next advances once a run, so the run count below must not exceed the 41
    // windows.
    for (int i = 0; i < 41; ++i) windows.push_back(window200());
    std::size_t next = 0;
    const double translateMs = medianMs(41, [&] { localizer.LocalizeForm(windows[next++]); });
    std::unique_ptr<QWidget> plain(window200());
    const double visitMs = medianMs(41, [&] {
        qsizetype total = 0;
        for (const QWidget* w : plain->findChildren<QWidget*>()) total += w->objectName().size();
        if (total < 0) std::puts("");
    });
    std::printf("translate a window of 200 controls: median %.3f ms (target < 2 ms); bare visit %.3f ms; "
                "ratio translate/visit %.2f\n",
                translateMs, visitMs, translateMs / visitMs);
    // These windows have no parent to delete them, and widgets must be gone before app is
    // destroyed.
    for (QWidget* w : windows) delete w;
    return 0;
}
