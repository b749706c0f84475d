#include "settings/SettingsView.h"

#include "app/Placeholder.h"

SettingsView::SettingsView(Engine& engine, ConfigStore& store, CardsStore& cards, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_store(store), m_cards(cards)
{
    setWindowTitle(QStringLiteral("Settings"));
    setModal(false);
    fillPlaceholderView(this, QStringLiteral("Settings"));
    resize(620, 440);
}
