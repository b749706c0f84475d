#pragma once

#include "engine/Engine.h"
#include "setup/SetupWidgets.h"

#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;
class QWidget;

// Trading a bank-feed setup token for the read-only link, as the first-run wizard's link page and the bank-link sheet
// both do it: the token lives only in a masked field until the claim starts, then only in the claim, and reaches the
// engine tool on its standard input.
namespace TokenLink {

// The masked, fixed-width field a setup token is pasted into.
QLineEdit* tokenField(QWidget* parent);

// A flat button in the link colour, titled `title`, that opens the bank feed's site, where the token is made.
QPushButton* siteButton(const QString& title, SetupLook::Opener open, QWidget* parent);

// Starts the claim of the token in `field` unless a claim already runs (`running`) or the field holds nothing that
// looks like a setup token. The token is taken from the field, which is emptied at once, claimed on a background
// queue, and the result handed to `done` on the main thread, even when the window that started the claim has closed
// by then (`done` checks for itself what is still there). True when the claim started.
bool claim(Engine& engine, QLineEdit* field, bool running, std::function<void(const Engine::Result&)> done);

// The status line after a claim: "✓ " and `linked` when it worked, else "✗ " and the tool's own message.
QString outcome(const Engine::Result& claimed, const QString& linked);

} // namespace TokenLink
