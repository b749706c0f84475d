/*
 * A dialog that packs the data on a background thread when first shown, takes the outcome back on
 * the main thread, then lets the person send the file through a DeviceShare or save a copy. Every
 * change of state (m_working, m_sending, m_sent, m_file, m_msg) ends in refresh(), which derives
 * every row's visibility and every button's state from those fields. Closing is refused while a
 * send runs; done() and the destructor delete the packed file's folder, and a packing that
 * finishes after closing deletes its own.
 */
#include "send/SendToDevice.h"

#include "engine/Engine.h"
#include "platform/DeviceShare.h"
#include "platform/Files.h"
#include "platform/Queues.h"
#include "platform/gui/Appearance.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kSaveMessage = QStringLiteral(
    "Save the file, then move it to your device (Files over USB, or the Files app) and open it in Purslet.");

// A bundled monochrome symbol in the role's colour of the current appearance; the desktop's icon, else a standard
// one, where none is bundled.
QIcon themedIcon(const char* name, QStyle::StandardPixmap fallback, Appearance::Role role = Appearance::Role::Primary)
{
    // The bundled symbol comes first, then the desktop theme's icon of the same name, then the
    // style's standard pixmap.
    const QIcon bundled = Appearance::bundledSymbol(QString::fromLatin1(name), role);
    return !bundled.isNull()
               ? bundled
               : QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

// A row of a small icon and a wrapping text.
QWidget* iconRow(const QIcon& icon, QLabel* label)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* glyph = new QLabel;
    Appearance::setSymbol(glyph, icon, 16);
    glyph->setAlignment(Qt::AlignTop);
    h->addWidget(glyph, 0, Qt::AlignTop);
    label->setWordWrap(true);
    h->addWidget(label, 1);
    return row;
}

// A row of a small busy bar and a text.
QWidget* busyRow(const QString& text)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* spinner = new QProgressBar;
    // A range of 0 to 0 turns the bar into an indeterminate busy indicator.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 10);
    h->addWidget(spinner);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    h->addWidget(label, 1);
    return row;
}

// Deletes the whole folder holding the file with all its contents. An empty path (nothing packed,
// or already cleaned up) touches nothing.
void removeFolderOf(const QString& file)
{
    if (!file.isEmpty())
        QDir(QFileInfo(file).absolutePath()).removeRecursively();
}

} // namespace

SendToDeviceSheet::SendToDeviceSheet(Engine& engine, QWidget* parent) : SendToDeviceSheet(engine, Hooks{}, parent)
{
}

SendToDeviceSheet::SendToDeviceSheet(Engine& engine, Hooks hooks, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_hooks(std::move(hooks))
{
    // Defaults for hooks the caller left empty. The packing lambda keeps a reference to the
    // engine, so the engine must outlive the sheet and any packing still running.
    if (!m_hooks.pack)
        m_hooks.pack = [&engine] { return packForDevice(engine); };
    if (!m_hooks.share)
        m_hooks.share = std::shared_ptr<DeviceShare>(DeviceShare::system());
    if (!m_hooks.chooseSaveLocation) {
        m_hooks.chooseSaveLocation = [this](const QString& name, const QString& message) {
            QFileDialog panel(this, message);
            panel.setAcceptMode(QFileDialog::AcceptSave);
            panel.setFileMode(QFileDialog::AnyFile);
            panel.setOption(QFileDialog::DontUseNativeDialog, false);
            panel.selectFile(name);
            panel.setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
            // A cancelled panel, or one with nothing chosen, returns an empty path, which save()
            // takes as no choice.
            if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
                return QString();
            return panel.selectedFiles().constFirst();
        };
    }

    setWindowTitle(QStringLiteral("Send to iPhone, iPad or Vision Pro"));
    setFixedWidth(560);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Send to iPhone, iPad or Vision Pro"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    auto* intro = new QLabel(QStringLiteral(
        "Your Purslet data goes as one file to the Purslet app on your device. KDE Connect sends it straight there — "
        "encrypted, device to device, no cloud. On the device, Purslet asks before it replaces what's there, and "
        "keeps the old copy."));
    intro->setWordWrap(true);
    intro->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(intro);

    auto* box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    box->setObjectName(QStringLiteral("sendBox"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(10, 8, 10, 8);
    rows->setSpacing(6);

    m_packingRow = busyRow(QStringLiteral("Packing…"));
    rows->addWidget(m_packingRow);

    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summaryRow = iconRow(themedIcon("package-x-generic", QStyle::SP_FileIcon), m_summary);
    rows->addWidget(m_summaryRow);

    auto* notIncluded = new QLabel(QStringLiteral(
        "Not included: your bank link. It stays on this computer; the device works from what you send."));
    notIncluded->setForegroundRole(QPalette::PlaceholderText);
    m_notIncludedRow = iconRow(
        themedIcon("changes-prevent", QStyle::SP_MessageBoxInformation, Appearance::Role::Secondary), notIncluded);
    rows->addWidget(m_notIncludedRow);

    m_sendingRow = busyRow(QStringLiteral("Sending… keep this window open until KDE Connect finishes."));
    rows->addWidget(m_sendingRow);

    auto* sentLabel =
        new QLabel(QStringLiteral("Sent. Open it on the device: Purslet asks before replacing anything."));
    Appearance::setTextRole(sentLabel, Appearance::Role::Green);
    m_sentRow = iconRow(themedIcon("emblem-ok", QStyle::SP_DialogApplyButton, Appearance::Role::Green), sentLabel);
    rows->addWidget(m_sentRow);

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    Appearance::setTextRole(m_message, Appearance::Role::Red);
    rows->addWidget(m_message);
    column->addWidget(box);

    auto* buttons = new QHBoxLayout;
    m_saveButton = new QPushButton(QStringLiteral("Save the file…"));
    m_saveButton->setAutoDefault(false);
    connect(m_saveButton, &QPushButton::clicked, this, &SendToDeviceSheet::save);
    buttons->addWidget(m_saveButton);
    buttons->addStretch(1);
    m_closeButton = new QPushButton(QStringLiteral("Close"));
    m_closeButton->setAutoDefault(false);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_closeButton);
    m_sendButton =
        new QPushButton(themedIcon("document-send", QStyle::SP_ArrowForward), QStringLiteral("Send with KDE Connect"));
    m_sendButton->setDefault(true);
    // Whether the button is enabled depends only on a packed file existing. An unavailable share
    // shows only as this tooltip and as send()'s message.
    if (!m_hooks.share->available())
        m_sendButton->setToolTip(QStringLiteral("KDE Connect isn't available on this computer."));
    connect(m_sendButton, &QPushButton::clicked, this, &SendToDeviceSheet::send);
    buttons->addWidget(m_sendButton);
    column->addLayout(buttons);

    // The first refresh runs with m_working already true, so the sheet opens on the Packing row.
    refresh();
}

SendToDeviceSheet::~SendToDeviceSheet()
{
    cleanup();
}

void SendToDeviceSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_started makes packing run only once; hiding and showing the sheet again does not pack
    // again.
    if (!m_started)
        startPacking();
}

void SendToDeviceSheet::startPacking()
{
    m_started = true;
    m_working = true;
    refresh();
    // The QPointer lets the main-thread callback see whether the sheet was deleted meanwhile. The
    // pack hook is copied so the worker never reads m_hooks from the sheet.
    QPointer<SendToDeviceSheet> self(this);
    auto pack = m_hooks.pack;
    inBackground([self, pack] {
        const PackOutcome outcome = pack();
        onMain([self, outcome] {
            // A packing that ends after the sheet is gone leaves nothing of the person's data behind.
            if (!self || self->m_closed) {
                removeFolderOf(outcome.file);
                return;
            }
            self->packed(outcome);
        });
    });
}

void SendToDeviceSheet::packed(const PackOutcome& outcome)
{
    m_file = outcome.file;
    m_held = outcome.held;
    m_packed = outcome.packed;
    m_msg = outcome.message;
    m_working = false;
    refresh();
    // Emitted after refresh(), so a listener sees the rows already updated.
    emit packingFinished();
}

void SendToDeviceSheet::send()
{
    // An empty m_file (packing failed) is reported with the same message as an unavailable share.
    if (m_file.isEmpty() || !m_hooks.share->available()) {
        m_msg = QStringLiteral("KDE Connect isn't available on this computer.");
        refresh();
        return;
    }
    // When the share refuses this file, the message points the person to saving instead.
    if (!m_hooks.share->canSend(m_file)) {
        m_msg = QStringLiteral("KDE Connect can't send this right now — try Save the file…");
        refresh();
        return;
    }
    m_sending = true;
    // Clearing m_sent hides a Sent row left from an earlier send while this one runs.
    m_sent = false;
    refresh();
    QPointer<SendToDeviceSheet> self(this);
    m_hooks.share->send(m_file, [self](const DeviceShare::Outcome& outcome) {
        nowOnMainOrQueued(self, [self, outcome] {
            // self is checked again here, because the sheet may have been deleted before the
            // callback runs.
            if (self)
                self->sendFinished(outcome.ok, outcome.cancelled, outcome.error);
        });
    });
}

void SendToDeviceSheet::sendFinished(bool ok, bool cancelled, const QString& error)
{
    m_sending = false;
    if (ok) {
        m_sent = true;
        m_msg.clear();
    } else if (!cancelled && !error.isEmpty()) {
        m_msg = error;
    }
    refresh();
}

void SendToDeviceSheet::save()
{
    if (m_file.isEmpty())
        return;
    // The panel suggests the packed file's own name.
    const QString target = m_hooks.chooseSaveLocation(QFileInfo(m_file).fileName(), kSaveMessage);
    if (target.isEmpty())
        return;
    QString error;
    // A successful save clears an earlier error message.
    if (saveCopy(m_file, target, &error))
        m_msg.clear();
    else
        m_msg = error;
    refresh();
}

void SendToDeviceSheet::cleanup()
{
    // Runs from both done() and the destructor. The second call finds m_file empty and leaves the
    // disk alone.
    removeFolderOf(m_file);
    m_file.clear();
    m_held.reset();
}

void SendToDeviceSheet::done(int result)
{
    // Returning without QDialog::done keeps the sheet open while sending, so Escape and the Close
    // button cannot end it.
    if (m_sending)
        return; // the transfer needs this window until it ends
    // m_closed is set before cleanup, so a packing still running on the worker deletes its own
    // folder when it arrives.
    m_closed = true;
    cleanup();
    QDialog::done(result);
}

void SendToDeviceSheet::closeEvent(QCloseEvent* event)
{
    // A window-manager close is refused while a send runs, like done().
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void SendToDeviceSheet::refresh()
{
    m_packingRow->setVisible(m_working);
    // The summary and the not-included note appear only once packing has ended with a summary.
    const bool showSummary = !m_working && m_packed.has_value();
    m_summaryRow->setVisible(showSummary);
    m_notIncludedRow->setVisible(showSummary);
    if (m_packed)
        m_summary->setText(packedSummaryLine(*m_packed));
    m_sendingRow->setVisible(m_sending);
    m_sentRow->setVisible(m_sent);
    m_message->setText(m_msg);
    m_message->setVisible(!m_msg.isEmpty());
    // Saving and sending both need only a packed file; a missing share is handled in send().
    m_saveButton->setEnabled(!m_file.isEmpty());
    m_sendButton->setEnabled(!m_file.isEmpty());
    // After a successful send, Close reads Done.
    m_closeButton->setText(m_sent ? QStringLiteral("Done") : QStringLiteral("Close"));
    m_closeButton->setEnabled(!m_sending);
    // Rows come and go while the width is fixed, so only the height follows the content.
    adjustSize();
}
