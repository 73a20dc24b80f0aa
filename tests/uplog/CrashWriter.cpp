// Test helper: rewrites the log file in a loop and reports its progress on its standard output:
// "b" when a save begins, "e" when it is complete. It runs until it is killed.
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
    const auto report = [](char event) { return ::write(STDOUT_FILENO, &event, 1) == 1; };
    for (int gen = 0;; ++gen) {
        const vimbra::ListViewTable rows = vimbra::crashtest::rowsOfSave(round, gen);
        if (!report('b') || !vimbra::SaveListViewXML(rows, path) || !report('e'))
            return 1;
    }
}
