#pragma once

namespace pictavo {

// The state of the thumbnail read loop; the window's handlers only set it,
// and the loop acts on it at the next picture.
enum class ReadState { Reading = 1, CancelAsked = 3, Idle = 4, CloseAsked = 5, RestartAsked = 6 };

}  // namespace pictavo
