#pragma once

#include <QString>

// Removes every line equal to the name (ignoring case) from the watcher file and rewrites the
// rest, in order, atomically. A file that exists but cannot be read is left untouched.
void RemoveWatcher(const QString& watcherFile, const QString& name);
