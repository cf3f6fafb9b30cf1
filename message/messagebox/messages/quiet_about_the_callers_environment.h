#pragma once

#include <QString>

// Scripts run this program from cron, systemd units, sudo, su or env -i,
// where there is no locale and often no runtime directory. Qt then explains
// on standard error what it did instead (switched to a UTF-8 locale, used a
// runtime directory of its own), advice meant for the user of a session that
// this window does not need: its texts are fixed and it keeps no files. Those
// notices, and only those, are dropped (toolkit_messages.h); the caller's
// environment is left as it is.
// The texts of the Qt versions known_qt_versions.h names; on another Qt
// nothing is dropped (the start plan says which).
//
// Can go when Qt stops printing these notices (Qt 6.4, 6.8 and 6.11 print
// them; qt_versions/ has the texts' sources).
bool isNoticeAboutTheCallersEnvironment(const char *category, const QString &text);
