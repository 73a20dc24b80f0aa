#pragma once
// The rows that save number `gen` of round `round` writes in the crash test. Every row names its
// round and save, so a file holding parts of two saves can never pass for either of them.
#include "storage/UploadLogFile.h"

namespace vimbra::crashtest {

inline ListViewTable rowsOfSave(int round, int gen) {
    ListViewTable table{UploadLogCaptions(), {}};
    const int count = 1 + gen % 5;
    const QString tag = QStringLiteral("R%1G%2").arg(round).arg(gen);
    for (int r = 0; r < count; ++r) {
        table.rows.push_back({tag, QStringLiteral("/pictures/%1/%2.png").arg(tag).arg(r),
                              QString(4000, QChar(u'a' + (gen + r) % 26)) + tag,
                              QStringLiteral("http://h/%1/%2").arg(tag).arg(r)});
    }
    return table;
}

} // namespace vimbra::crashtest
