#pragma once

#include <QString>

namespace prueba {

// Every thread's stack of process `pid`, through gdb when the system has it:
// for the log of a test whose program outlived its guard, taken before the
// program is killed, since what it waited for is the finding.
QString PilasDelProceso(qint64 pid);

} // namespace prueba
