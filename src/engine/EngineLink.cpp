// The bank-feed link: claiming a setup token, pulling, and what the bank-feed
// tool's files tell about the link.

#include "engine/Engine.h"

#include "engine/ToolCommands.h"
#include "engine/ToolReplies.h"

Engine::Result Engine::claim(const QString& token)
{
    // The token goes to the tool's standard input only; the command is dropped
    // with the call, and nothing of it is logged or kept.
    Result claimed;
    {
        ToolCommand command = ToolCommands::claim(token);
        claimed = runTool(command);
        if (command.input)
            command.input->fill('\0');
    }
    refreshStatus();
    return claimed;
}

Engine::Result Engine::pull(bool fresh)
{
    const Result pulled = runTool(ToolCommands::pull(fresh));
    setUnnamedAccounts(newAccounts(pulled.output));
    return pulled;
}

Engine::AccountNames Engine::newAccounts(const QString& output)
{
    return ToolReplies::newAccounts(output);
}

Engine::LinkStatus Engine::linkStatus() const
{
    return engine::readLinkStatus(homeDir(), dataDir());
}
