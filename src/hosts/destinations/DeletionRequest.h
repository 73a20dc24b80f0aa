#pragma once
// Deleting an uploaded picture from a destination: the deletion address its answer gave is
// requested (GET), as a browser would open it.
#include <QString>

namespace vimbra {
class HttpCli;
}

namespace vimbra::destinations {

struct DeletionOutcome {
    bool answered = false; // a final answer came, whatever its status
    long status = 0;       // its HTTP status
    QString text;          // the start of the answer's text: one line, at most 300 characters
    QString error;         // why no answer came (or why nothing was asked), for the user
};

// GET of the address with the client (its settings and timeouts as set; answers up to
// kMaxAnswerBytes). Only an http or https
// address is requested (redirects too); anything else is refused without a request.
DeletionOutcome DeleteFromHost(HttpCli& client, const QString& address);

} // namespace vimbra::destinations
