// Categorization rules and the budget tool's answers.

#include "engine/Engine.h"

#include "engine/ToolCommands.h"

QString Engine::payeeKey(const QString& payee) const
{
    const ToolCommand command = ToolCommands::payeeKey(payee);
    // When toolJSON gives nothing, the lowercased payee stands as its key, so "ACME Store" falls
    // back to "acme store".
    return toolJSON<QString>(command.script, command.args, engine::payeeKeyFromJson).value_or(payee.toLower());
}

Engine::Result Engine::categorize(const QString& match, const QString& category) const
{
    // The tool's result is handed back as it is; setting a rule starts no redraw here.
    return runTool(ToolCommands::categorizeSet(match, category));
}

QList<Engine::Rule> Engine::rules() const
{
    const ToolCommand command = ToolCommands::categorizeRules();
    // An empty list stands both for no rules and for a reply that could not be read.
    return toolJSON<QList<Rule>>(command.script, command.args, &Rule::listFromJson).value_or(QList<Rule>());
}

QStringList Engine::categoryChoices() const
{
    const ToolCommand command = ToolCommands::categoryList();
    // As with rules(), an empty list covers both no categories and an unreadable reply.
    return toolJSON<QStringList>(command.script, command.args, engine::categoriesFromJson).value_or(QStringList());
}

std::optional<Engine::BudgetGuess> Engine::guessBudgetLine(const QString& line, const QStringList& taken,
                                                           bool income) const
{
    const ToolCommand command = ToolCommands::budgetGuess(line, taken, income);
    // No fallback here: absent means no guess, so the caller can tell that apart from a real
    // guess.
    return toolJSON<BudgetGuess>(command.script, command.args, &BudgetGuess::fromJson);
}

Engine::Result Engine::budgetAdd(const QString& line, const QString& category, const std::optional<QString>& part) const
{
    return runTool(ToolCommands::budgetAdd(line, category, part));
}
