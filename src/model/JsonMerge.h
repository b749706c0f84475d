#pragma once

#include <QJsonObject>
#include <QStringList>

// The three-way merge of a JSON file that has other writers (hand edits, an assistant, the tools): `base` is the file
// as this writer last read or wrote it, `disk` the file as it is now, `mine` this writer's values.
//
// A key that only one side changed since the base takes that side's value, its removal included. Where both changed
// a key to different values, objects merge again key by key and anything else (a text, a number, a whole list) takes
// mine; the path of each such key ("scenarios.A.label") goes into `conflicts`, so the caller can keep the file's
// version elsewhere.
QJsonObject mergeJson(const QJsonObject& base, const QJsonObject& disk, const QJsonObject& mine,
                      QStringList* conflicts = nullptr);
