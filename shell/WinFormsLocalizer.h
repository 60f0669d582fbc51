// The module's localizer and string table, created by gInitLocalizer before the first window and
// kept for the life of the module. UI thread for creation; read from any thread afterwards.
// Windows translate themselves with WinFormsLocalizer::LocalizeForm(this) from their load handler.
#pragma once

class QWidget;
class ZemLocalizer;
class ZemStringTable;

class WinFormsLocalizer {
public:
    // Null until gInitLocalizer has run.
    static ZemLocalizer* m_pLocalizer;
    static ZemStringTable* m_pStringTable;

    // Translates `window` with the module's localizer; nothing before gInitLocalizer.
    static void LocalizeForm(QWidget* window);
};
