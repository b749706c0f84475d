#pragma once

#include <QString>

#include <optional>

// Whether Purslet starts when the person logs in. On Linux desktops this is an XDG autostart entry,
// `$XDG_CONFIG_HOME/autostart/purslet.desktop` (`~/.config/autostart/` when XDG_CONFIG_HOME is unset or not absolute).
// Views hold a LoginItem& so that tests can hand them a FakeLoginItem. Main thread.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    // True only when the entry is present and not switched off.
    virtual bool enabled() const = 0;
    // Adds or removes the entry. Nothing on success, else the sentence to show.
    virtual std::optional<QString> setEnabled(bool on) = 0;

    // The one used by the windows: the autostart entry for this executable. Tests may replace it (nullptr restores).
    static LoginItem& shared();
    static void setShared(LoginItem* item);
};

class AutostartLoginItem : public LoginItem
{
public:
    // `configHome` empty: from XDG_CONFIG_HOME at each call. `executable` empty: this process's executable.
    explicit AutostartLoginItem(QString configHome = {}, QString executable = {});

    bool enabled() const override;
    std::optional<QString> setEnabled(bool on) override;

    QString entryPath() const;
    // The entry's text, or nothing when the path cannot be written as a desktop-entry command.
    static std::optional<QString> entryText(const QString& executable);

private:
    QString m_configHome;
    QString m_executable;
};

// An in-memory stand-in for tests; `refusal`, when set, is returned by every setEnabled() and changes nothing.
class FakeLoginItem : public LoginItem
{
public:
    bool on = false;
    std::optional<QString> refusal;
    int calls = 0;

    bool enabled() const override { return on; }
    std::optional<QString> setEnabled(bool value) override
    {
        ++calls;
        if (refusal)
            return refusal;
        on = value;
        return std::nullopt;
    }
};
