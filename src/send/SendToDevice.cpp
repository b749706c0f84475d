#include "send/SendToDevice.h"

#include "app/Placeholder.h"

SendToDeviceSheet::SendToDeviceSheet(Engine&, QWidget* parent) : QDialog(parent)
{
    fillPlaceholderSheet(this, QStringLiteral("Send to device"));
}
