#pragma once

#include <QString>

class QDialog;
class QWidget;

// Plain stand-ins for views and sheets whose own subsystems are not built yet.
void fillPlaceholderSheet(QDialog* sheet, const QString& title, const QString& detail = {});
void fillPlaceholderView(QWidget* view, const QString& title);
