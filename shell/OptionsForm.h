// The options window: the user's texture search folders, texture embedding, interface language
// and render-farm folder, kept in the product's settings key. Modal, UI thread only; a new window
// is made each time it is opened and reads everything from the settings when it is shown.
// m_pHost is not owned.
#pragma once

#include "shell/SettingBindings.h"

#include <cstdint>
#include <vector>

#include <QDialog>

class CCPServices;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

class OptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit OptionsForm(QWidget* parent = nullptr);

    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;
    QString m_pFarmFolder;

    QTabWidget* tabControl1 = nullptr;
    QWidget* tabPage1 = nullptr;
    QWidget* tabPage2 = nullptr;
    QListWidget* listBox1 = nullptr;
    QPushButton* Add = nullptr;
    QPushButton* Remove = nullptr;
    QLabel* label1 = nullptr;
    QComboBox* Language = nullptr;
    QCheckBox* embedTextures = nullptr;
    QLabel* label2 = nullptr;
    QLineEdit* farmFolder = nullptr;
    QPushButton* browseFarmFolder = nullptr;
    QAction* clearFarmFolder = nullptr;  // the farm folder box's clear button
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    // The languages the list can offer, in list order: message number of the name, the locale
    // identifier written, the language file's code ("" for Default and English, which need none).
    struct LanguageChoice {
        int nameId;
        int lcid;
        const char* code;
    };
    static constexpr LanguageChoice kLanguages[] = {{183, 0, ""},       {184, 1033, ""},    {185, 1034, "ESP"},
                                                    {186, 1036, "FRA"}, {187, 1031, "DEU"}, {188, 1040, "ITA"}};
    // The entries of kLanguages offered with language files in `folder`: Default, English and each
    // language whose KyWinFormsStrings_<code>.xml is there.
    static std::vector<LanguageChoice> offeredLanguages(const QString& folder);

    // The options of the product's settings key that controls are bound to; each read and write
    // goes to the key itself.
    struct ProductOptions {
        // Texture embedding: 1 (embed) when absent or unreadable.
        std::int32_t Embed() const;
        void SetEmbed(std::int32_t embed);
    };
    // The controls bound to the product's settings. The language, the farm folder and the
    // search folders keep handlers of their own: their entries come from the language files,
    // from folder choices, and the folders are written only with OK.
    const zem::SettingBindings<ProductOptions>& Bindings() const { return m_values; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void OptionsForm_Load();
    void FillSearchPaths();
    void FillLanguage();
    void FillFarmFolder();
    void EnableControls();

    void Add_Click();
    void Remove_Click();
    void okButton_Click();
    void Language_SelectedIndexChanged(int index);
    void browseFarmFolder_Click();
    void clearFarmFolder_Click();

    bool m_bLoaded = false;
    ProductOptions m_options;
    zem::SettingBindings<ProductOptions> m_values{m_bIgnore, [this] { return &m_options; }};
};
