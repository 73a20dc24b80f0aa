#pragma once
// A destination description (.sxcu) handed to the window, by a drop or from a file manager's
// "open with": it is not uploaded; the user is asked whether to add it, told its name and where
// it sends pictures.
#include <QString>

#include <functional>

namespace vimbra::destinations {
class DestinationStore;
}

namespace vimbra {

class Dialogs;

class DestinationOffer {
public:
    // `added` runs after a destination was kept (the chooser lists it then); `status` puts a
    // text on the status line.
    DestinationOffer(Dialogs& dialogs, destinations::DestinationStore& store,
                     std::function<void()> added, std::function<void(const QString&)> status)
        : dialogs_(dialogs), store_(store), added_(std::move(added)), status_(std::move(status)) {}

    // Reads the file and asks; a file that is no description the program can use is refused
    // with the reason. True when a destination was added.
    bool Offer(const QString& path);

    static QString QuestionText(const QString& name, const QString& host);

private:
    Dialogs& dialogs_;
    destinations::DestinationStore& store_;
    std::function<void()> added_;
    std::function<void(const QString&)> status_;
};

} // namespace vimbra
