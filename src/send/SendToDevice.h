#pragma once

#include "core/Packing.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class DeviceShare;
class Engine;
class QLabel;
class QPushButton;
class QWidget;

// Packs the data into one file as soon as it is shown, then sends it to the person's phone or tablet with KDE
// Connect or saves it where they choose. Closing it deletes the packed file.
class SendToDeviceSheet : public QDialog
{
    Q_OBJECT
public:
    // What tests replace: the packing, the sharing service and the save panel (which returns the chosen path, or
    // nothing when cancelled; it is given the suggested file name and the panel's message).
    struct Hooks
    {
        std::function<PackOutcome()> pack;
        std::shared_ptr<DeviceShare> share;
        std::function<QString(const QString& name, const QString& message)> chooseSaveLocation;
    };

    explicit SendToDeviceSheet(Engine& engine, QWidget* parent = nullptr);
    SendToDeviceSheet(Engine& engine, Hooks hooks, QWidget* parent = nullptr);
    ~SendToDeviceSheet() override;

    // The sheet's state, for the views and tests.
    QString file() const { return m_file; }
    const std::optional<Packed>& packed() const { return m_packed; }
    QString message() const { return m_msg; }
    bool working() const { return m_working; }
    bool sending() const { return m_sending; }
    bool sent() const { return m_sent; }

    void send();
    void save();
    void cleanup();

    void done(int result) override;

signals:
    void packingFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startPacking();
    void packed(const PackOutcome& outcome);
    void sendFinished(bool ok, bool cancelled, const QString& error);
    void refresh();

    Engine& m_engine;
    Hooks m_hooks;

    QString m_file;
    // the lock on the packed file's folder, held until the folder goes
    std::shared_ptr<FolderLock> m_held;
    std::optional<Packed> m_packed;
    QString m_msg;
    bool m_working = true;
    bool m_sending = false;
    bool m_sent = false;
    bool m_started = false;
    bool m_closed = false;

    QWidget* m_packingRow = nullptr;
    QWidget* m_summaryRow = nullptr;
    QLabel* m_summary = nullptr;
    QWidget* m_notIncludedRow = nullptr;
    QWidget* m_sendingRow = nullptr;
    QWidget* m_sentRow = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_sendButton = nullptr;
};
