#pragma once
// Reads one picture of a stream the desktop shares with the program (a window it was allowed
// to see), over the connection the desktop's portal handed out.
#include "platform/UniqueFd.h"

#include <QImage>
#include <QString>

namespace vimbra {

class StreamFrameReader {
public:
    virtual ~StreamFrameReader() = default;
    // The first picture with content of stream `node` on `remote`; a null image and `error` (a
    // short reason in lower case, for the user) when none came.
    virtual QImage readFrame(UniqueFd remote, quint32 node, QString& error) = 0;
};

} // namespace vimbra
