/*
 * Loads a picture to fit Image1's current size and updates the preview by the kind that comes
 * back.
 */
#include "app/PreviewPane.h"

#include "app/AppState.h"
#include "app/MainFormControls.h"
#include "imaging/Preview.h"

#include <QLabel>
#include <QPixmap>
#include <QToolButton>

namespace vimbra {

void LoadPic(const QString& fileName, const MainFormControls& controls, AppState& state) {
    // Runs before anything is changed, so a throw leaves the old preview in place.
    PreviewPicture picture = vimbra::LoadPic(fileName, controls.Image1->size());
    switch (picture.kind) {
    // The earlier picture stays on show.
    case PreviewPicture::Kind::None:
        return;
    case PreviewPicture::Kind::Scaled:
        state.LastPictureClip = std::move(picture.clipboard);
        controls.ButtonCopyImage->setEnabled(true);
        break;
    // Shown like the others, but ButtonCopyImage keeps its state.
    case PreviewPicture::Kind::Gif:
        break;
    }
    controls.Image1->setPixmap(QPixmap::fromImage(picture.shown));
}

} // namespace vimbra
