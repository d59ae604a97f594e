/*
 * A group box that edits the title page's contact details, disclaimer and logo path. Texts and
 * SetTexts move these between the widgets and a TTitlePageTexts, with memo line ends turned to CR
 * LF going out and back to LF coming in. Save writes the two memos as files in the manager's
 * settings directory and the logo path into the main settings file, then flashes a notice. Picking
 * a logo and the Show Changes button both emit ChangesToShow; whatever redraws the title page
 * listens to that signal.
 */
#include "gui/reports/TitlePagePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/SettingsFile.h"
#include "app/SettingsNames.h"
#include "app/dmQuen.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/widgets/GuiPrompts.h"
#include "storage/SchemeText.h"

namespace quentiva::gui {

namespace {

// Memo lines end with CR LF, as the title page expects them.
std::string MemoText(const QPlainTextEdit* memo) {
    QString text = memo->toPlainText();
    // Every CR LF is first reduced to LF so that the next replacement does not turn an existing CR
    // LF into CR CR LF: "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
}

QString MemoDisplay(const std::string& text) {
    QString s = QString::fromStdString(text);
    // The reverse of MemoText, so text loaded from the files shows without stray carriage returns.
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

TTitlePagePanel::TTitlePagePanel(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent)
    : QGroupBox(QStringLiteral("Title Page Settings"), parent), fManager(manager), fPrompts(prompts) {
    setObjectName("pnTitlePage");
    auto* tp = new QHBoxLayout(this);
    auto* contact = new QVBoxLayout;
    contact->addWidget(new QLabel(QStringLiteral("Contact Information"), this));
    memUserDetails = new QPlainTextEdit(this);
    contact->addWidget(memUserDetails);
    auto* disclaimer = new QVBoxLayout;
    disclaimer->addWidget(new QLabel(QStringLiteral("Disclaimer"), this));
    memDisclaimer = new QPlainTextEdit(this);
    disclaimer->addWidget(memDisclaimer);
    auto* logo = new QVBoxLayout;
    edLogoPath = new QLineEdit(this);
    auto* pick = new QPushButton(QStringLiteral("Select Logo For Title Page..."), this);
    connect(pick, &QPushButton::clicked, this, [this] { SelectLogo(); });
    auto* save = new QPushButton(QStringLiteral("Save Title Page Settings"), this);
    // Only Save runs under Guarded with the prompts; choosing a logo and Show Changes are
    // connected directly.
    connect(save, &QPushButton::clicked, this, [this] { Guarded(fPrompts, [this] { Save(); }); });
    auto* apply = new QPushButton(QStringLiteral("Show Changes"), this);
    connect(apply, &QPushButton::clicked, this, [this] { Q_EMIT ChangesToShow(); });
    logo->addWidget(new QLabel(QStringLiteral("Logo"), this));
    logo->addWidget(edLogoPath);
    logo->addWidget(pick);
    logo->addWidget(apply);
    logo->addWidget(save);
    logo->addStretch();
    // The two memo columns get twice the width of the logo column.
    tp->addLayout(contact, 2);
    tp->addLayout(disclaimer, 2);
    tp->addLayout(logo, 1);
    setMaximumHeight(200);
}

TTitlePageTexts TTitlePagePanel::Texts() const {
    TTitlePageTexts texts;
    texts.UserDetails = MemoText(memUserDetails);
    texts.Disclaimer = MemoText(memDisclaimer);
    texts.LogoPath = edLogoPath->text().toStdString();
    return texts;
}

void TTitlePagePanel::SetTexts(const TTitlePageTexts& texts) {
    memUserDetails->setPlainText(MemoDisplay(texts.UserDetails));
    memDisclaimer->setPlainText(MemoDisplay(texts.Disclaimer));
    edLogoPath->setText(QString::fromStdString(texts.LogoPath));
}

void TTitlePagePanel::Save() {
    const TTitlePageTexts texts = Texts();
    // The memo files sit under SettingsDirectory while the logo path goes into the file under
    // SettingsFolder, two separate manager paths; the file names are appended to them directly.
    const std::string folder = fManager.SettingsDirectory();
    WriteFileBytesAtomically(folder + "UserDetails.txt", texts.UserDetails);
    WriteFileBytesAtomically(folder + "Disclaimer.txt", texts.Disclaimer);
    TSettingsFile settings(fManager.SettingsFolder() + std::string(ini::MainFile));
    settings.WriteString(ini::ReportsSection, ini::LogoPathKey, texts.LogoPath);
    settings.UpdateFile();
    fPrompts.FlashNotice("Saved Settings", 1);
}

void TTitlePagePanel::SelectLogo() {
    TFileDialogOptions options;
    options.Title = "Select Logo For Title Page";
    options.DefaultExtension = ".png";
    options.Filter = "Pictures (*.png *.jpg *.jpeg *.bmp *.gif)|*.png;*.jpg;*.jpeg;*.bmp;*.gif";
    const auto chosen = fPrompts.ChooseFileToOpen(options);
    // A cancelled dialog leaves the path unchanged and emits nothing.
    if (!chosen) return;
    edLogoPath->setText(QString::fromStdString(*chosen));
    // A picked logo is shown at once, whereas a path typed into edLogoPath waits for the Show
    // Changes button.
    Q_EMIT ChangesToShow();
}

}  // namespace quentiva::gui
