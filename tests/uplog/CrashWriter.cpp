// Test helper: rewrites the log file in a loop and reports every completed save by writing one
// byte to its standard output. It runs until it is killed.
#include "uplog/CrashRows.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: uplog_crash_writer LOGFILE ROUND\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int round = std::atoi(argv[2]);
    for (int gen = 0;; ++gen) {
        if (!vimbra::SaveListViewXML(vimbra::crashtest::rowsOfSave(round, gen), path))
            return 1;
        const char done = 1;
        if (::write(STDOUT_FILENO, &done, 1) != 1)
            return 1;
    }
}
