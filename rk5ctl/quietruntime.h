#pragma once

// rk5ctl's commands that paint (listen, survey, report) start a QGuiApplication
// on the offscreen platform. Where no runtime folder is set (a login over ssh,
// a cron job, a container), Qt warns on every start that XDG_RUNTIME_DIR is not
// set and that it uses a folder of its own; the commands need none, so the
// warning means nothing to the user. This drops exactly that message; every
// other one, Qt's other complaints about the runtime folder included, still
// reaches standard error. Call before the application is made.
void dropMissingRuntimeFolderWarning();
