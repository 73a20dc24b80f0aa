#pragma once
#include <QString>

namespace vimbra {

struct AppState;
struct MainFormControls;

// Shows a picture file in the preview Image1: JPEG, PNG and BMP scaled to the box with the
// smooth filter (kept whole in LastPictureClip, which enables ButtonCopyImage), GIF at its own
// size, anything else not at all. A picture that cannot be loaded throws ImageError.
void LoadPic(const QString& fileName, const MainFormControls& controls, AppState& state);

} // namespace vimbra
