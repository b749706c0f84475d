#pragma once

#include <QDialog>

class Engine;

// Packs the data into one file and sends it to a paired device or saves it.
class SendToDeviceSheet : public QDialog
{
    Q_OBJECT
public:
    explicit SendToDeviceSheet(Engine& engine, QWidget* parent = nullptr);
};
