/*
 * Shows the product's settings for editing, with two different moments of writing. The constructor
 * only builds and connects the controls; the first show event translates the form and fills it
 * from the settings key, with m_bIgnore held so that filling is not taken for a user's change.
 * Embedding, language and farm folder are written as soon as the user changes them, so Cancel does
 * not take them back. The search folders live in the list box alone until OK writes them and tells
 * the host.
 */
#include "OptionsForm.h"

#include "IgnoreGuard.h"
#include "ModuleFolder.h"
#include "Dialogs.h"
#include "SettingsKey.h"
#include "StringCatalog.h"
#include "WinFormsLocalizer.h"
#include "WindowRegistry.h"
#include "ZemLocalizer.h"

#include "host/CCPServices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

ZEM_REGISTER_WINDOW(OptionsForm);

namespace {

const QString kSearch = QStringLiteral("Search");
const QString kEmbed = QStringLiteral("Embed");
const QString kFarm = QStringLiteral("Farm");
const QString kLcid = QStringLiteral("LCID");


// Returned by value: each access builds its own key object, so the form keeps none between calls.
zem::SettingsKey productSettings() { return zem::SettingsKey(zem::SettingsKey::productKeyPath()); }

QString desktop() { return zem::desktopFolder(); }

// Hands the same pointer back, so a control can be created, named and assigned in one expression.
// SettingBindings::names() reports the object names set here.
template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

// Reads no settings; that waits for showEvent, which leaves the caller time to set m_pHost.
// m_values is already constructed when the body runs, so BuildControls can bind to it.
OptionsForm::OptionsForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    // CustomizeWindowHint switches off the default title bar hints, so only the title and the
    // close button asked for here remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    BuildControls();
    setFixedSize(400, 300);
}

void OptionsForm::BuildControls() {
    tabControl1 = named(new QTabWidget(this), "tabControl1");

    // The pages are created without a parent; addTab hands each to the tab widget, which then owns
    // it together with its controls.
    tabPage1 = named(new QWidget, "tabPage1");
    listBox1 = named(new QListWidget(tabPage1), "listBox1");
    Add = named(new QPushButton(QStringLiteral("Add..."), tabPage1), "Add");
    Remove = named(new QPushButton(QStringLiteral("Remove"), tabPage1), "Remove");
    auto* searchButtons = new QVBoxLayout;
    searchButtons->addWidget(Add);
    searchButtons->addWidget(Remove);
    searchButtons->addStretch();
    auto* searchLayout = new QHBoxLayout(tabPage1);
    searchLayout->addWidget(listBox1, 1);
    searchLayout->addLayout(searchButtons);
    tabControl1->addTab(tabPage1, QStringLiteral("Search Paths"));

    tabPage2 = named(new QWidget, "tabPage2");
    label1 = named(new QLabel(QStringLiteral("Language"), tabPage2), "label1");
    Language = named(new QComboBox(tabPage2), "Language");
    embedTextures = named(new QCheckBox(QStringLiteral("Embed Textures"), tabPage2), "embedTextures");
    label2 = named(new QLabel(QStringLiteral("Farm Folder"), tabPage2), "label2");
    farmFolder = named(new QLineEdit(tabPage2), "farmFolder");
    // The folder is chosen with the browse button, which is what stores it.
    farmFolder->setReadOnly(true);
    browseFarmFolder = named(new QPushButton(QStringLiteral("Browse..."), tabPage2), "browseFarmFolder");
    // A farm folder once chosen can be given up again: the box's own clear button.
    clearFarmFolder = farmFolder->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                                            QLineEdit::TrailingPosition);
    clearFarmFolder->setObjectName(QStringLiteral("clearFarmFolder"));
    auto* settingsLayout = new QGridLayout(tabPage2);
    settingsLayout->addWidget(label1, 0, 0);
    settingsLayout->addWidget(Language, 0, 1, 1, 2);
    settingsLayout->addWidget(embedTextures, 1, 0, 1, 3);
    settingsLayout->addWidget(label2, 2, 0);
    settingsLayout->addWidget(farmFolder, 2, 1);
    settingsLayout->addWidget(browseFarmFolder, 2, 2);
    settingsLayout->setColumnStretch(1, 1);
    settingsLayout->setRowStretch(3, 1);
    tabControl1->addTab(tabPage2, QStringLiteral("Settings"));

    okButton = named(new QPushButton(QStringLiteral("OK"), this), "okButton");
    okButton->setDefault(true);
    cancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "cancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabControl1, 1);
    layout->addLayout(buttons);

    connect(Add, &QPushButton::clicked, this, &OptionsForm::Add_Click);
    connect(Remove, &QPushButton::clicked, this, &OptionsForm::Remove_Click);
    connect(listBox1, &QListWidget::itemSelectionChanged, this, &OptionsForm::EnableControls);
    connect(okButton, &QPushButton::clicked, this, &OptionsForm::okButton_Click);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A toggle by the user goes straight to SetEmbed as 1 or 0. No further rules are set, so
    // nothing is refreshed and the host is not told.
    m_values.check(embedTextures, &ProductOptions::Embed, &ProductOptions::SetEmbed);
    connect(Language, &QComboBox::currentIndexChanged, this, &OptionsForm::Language_SelectedIndexChanged);
    connect(browseFarmFolder, &QPushButton::clicked, this, &OptionsForm::browseFarmFolder_Click);
    connect(clearFarmFolder, &QAction::triggered, this, &OptionsForm::clearFarmFolder_Click);
}

// Loads once, before the base class handles the event. Hiding and showing the same window again
// keeps the list as edited and does not read the settings anew.
void OptionsForm::showEvent(QShowEvent* event) {
    if (!m_bLoaded) {
        m_bLoaded = true;
        OptionsForm_Load();
    }
    QDialog::showEvent(event);
}

void OptionsForm::OptionsForm_Load() {
    WinFormsLocalizer::LocalizeForm(this);
    // Held until the function returns. Without it, adding the first language or selecting the
    // current one would run Language_SelectedIndexChanged, which writes the LCID and opens a
    // message box.
    zem::IgnoreGuard ignore(m_bIgnore);
    FillSearchPaths();
    m_values.fill();
    FillLanguage();
    FillFarmFolder();
    EnableControls();
}

// okButton_Click ends each folder with ";", so "a;b;" must give two rows: skipping empty parts
// drops the piece after the last separator. If no value can be read, the list stays empty.
void OptionsForm::FillSearchPaths() {
    listBox1->clear();
    QString search;
    if (productSettings().readString(kSearch, search) != zem::SettingsKey::Read::Value) return;
    for (const QString& folder : search.split(QLatin1Char(';'), Qt::SkipEmptyParts)) listBox1->addItem(folder);
}

std::int32_t OptionsForm::ProductOptions::Embed() const {
    std::int32_t embed = 1;
    // Absent or unreadable leaves the default: embed.
    if (productSettings().readInt32(kEmbed, embed) != zem::SettingsKey::Read::Value) embed = 1;
    return embed;
}

void OptionsForm::ProductOptions::SetEmbed(std::int32_t embed) { productSettings().writeInt32(kEmbed, embed); }

// Keeps the order of kLanguages, and entries with an empty code need no file. With only the FRA
// file in the folder the result is the entries with name numbers 183, 184 and 186.
std::vector<OptionsForm::LanguageChoice> OptionsForm::offeredLanguages(const QString& folder) {
    std::vector<LanguageChoice> offered;
    for (const LanguageChoice& choice : kLanguages) {
        const QString code = QString::fromLatin1(choice.code);
        if (code.isEmpty()
            || QFileInfo(folder + QStringLiteral("/KyWinFormsStrings_") + code + QStringLiteral(".xml")).isFile())
            offered.push_back(choice);
    }
    return offered;
}

// Row 0 (Default) stays selected when there is no localizer or it follows the system's locale.
// Otherwise English is a provisional choice that a later matching code replaces: with all six
// languages offered and "FRA" in use, index becomes 1 at English and then 3 at French. If the
// language in use is not offered, English remains.
void OptionsForm::FillLanguage() {
    Language->clear();
    const ZemLocalizer* localizer = WinFormsLocalizer::m_pLocalizer;
    int index = 0;
    for (const LanguageChoice& choice : offeredLanguages(zem::moduleFolder())) {
        if (localizer && !localizer->m_UsingWindowsLCID
            && (localizer->m_Language == QLatin1String(choice.code)
                || (choice.lcid == 1033 && index == 0)))
            index = Language->count();
        Language->addItem(zem::localString(choice.nameId), choice.lcid);
    }
    Language->setCurrentIndex(index);
}

// Runs inside OptionsForm_Load. If no value can be read, m_pFarmFolder keeps what it held;
// EnableControls then shows or hides the clear button to match.
void OptionsForm::FillFarmFolder() {
    QString farm;
    if (productSettings().readString(kFarm, farm) == zem::SettingsKey::Read::Value) m_pFarmFolder = farm;
    farmFolder->setText(m_pFarmFolder);
    EnableControls();
}

// Remove needs a selected row, the clear button a farm folder. Code that changes m_pFarmFolder
// must call this afterwards, since no signal reports that change.
void OptionsForm::EnableControls() {
    Remove->setEnabled(!listBox1->selectedItems().isEmpty());
    clearFarmFolder->setToolTip(zem::localString(303));
    clearFarmFolder->setVisible(!m_pFarmFolder.isEmpty());
}

// Changes only the list; okButton_Click stores it. An empty result from the folder dialog adds
// nothing.
void OptionsForm::Add_Click() {
    const QString folder = zem::dialogs().folder(this, QString(), desktop());
    if (folder.isEmpty()) return;
    // The stored list separates folders by ";": such a name would come back as two folders.
    if (folder.contains(QLatin1Char(';'))) {
        zem::dialogs().warning(this, zem::localString(300), zem::localString(301).arg(folder));
        return;
    }
    for (int i = 0; i < listBox1->count(); ++i) {
        // Both sides are cleaned, so "/maps/wood/" and "/maps//wood" count as the same folder. The
        // comparison is of text only: links are not resolved and case matters. The row already
        // there is selected to show the user where it is.
        if (QDir::cleanPath(listBox1->item(i)->text()) == QDir::cleanPath(folder)) {
            zem::dialogs().warning(this, zem::localString(300), zem::localString(302).arg(folder));
            listBox1->setCurrentRow(i);
            return;
        }
    }
    listBox1->addItem(folder);
}

void OptionsForm::Remove_Click() {
    const QList<QListWidgetItem*> selected = listBox1->selectedItems();
    if (selected.isEmpty()) return;
    // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
    delete selected.first();
    EnableControls();
}

// Rows "a" and "b" are stored as "a;b;", and an empty list as an empty text, which clears the
// stored folders. The write comes before SearchPathsChanged, so a host that reads the key in that
// call finds the new list. The call is made even if nothing was edited.
void OptionsForm::okButton_Click() {
    QString search;
    for (int i = 0; i < listBox1->count(); ++i) search += listBox1->item(i)->text() + QLatin1Char(';');
    productSettings().writeString(kSearch, search);
    if (m_pHost) m_pHost->SearchPathsChanged();
    accept();
}

// Stores the chosen entry's LCID, 0 for Default, and shows a message; the running localizer and
// the open windows are left as they are. The range test also covers index -1, which a combo box
// reports when it is cleared.
void OptionsForm::Language_SelectedIndexChanged(int index) {
    if (m_bIgnore || index < 0 || index >= Language->count()) return;
    productSettings().writeInt32(kLcid, Language->itemData(index).toInt());
    zem::dialogs().message(this, QMessageBox::NoIcon, zem::localString(190), zem::localString(189),
                           QMessageBox::Ok, QMessageBox::Ok);
}

// Starts at the current farm folder, or the desktop if there is none. A choice is stored at once,
// without waiting for OK.
void OptionsForm::browseFarmFolder_Click() {
    const QString folder =
        zem::dialogs().folder(this, QString(), m_pFarmFolder.isEmpty() ? desktop() : m_pFarmFolder);
    if (folder.isEmpty()) return;
    m_pFarmFolder = folder;
    productSettings().writeString(kFarm, m_pFarmFolder);
    farmFolder->setText(m_pFarmFolder);
    EnableControls();
}

// Stores an empty text rather than deleting the value, also without waiting for OK.
void OptionsForm::clearFarmFolder_Click() {
    m_pFarmFolder.clear();
    productSettings().writeString(kFarm, m_pFarmFolder);
    farmFolder->setText(m_pFarmFolder);
    EnableControls();
}
