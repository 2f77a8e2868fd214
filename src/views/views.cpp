#include "views/views.h"

namespace sonvira {

// Placeholder until the views are built.
std::string FormatTime(double) { return "0:0:0"; }
void DrawWave(const EditorState&, Canvas& picWave, Canvas& picSel, LabelSink&) {
    picWave.Clear();
    picSel.Clear();
}
std::vector<float> Spectrum(const EditorState&) { return {}; }
void ShowFFT(const EditorState&, Canvas& picWave) { picWave.Clear(); }

}  // namespace sonvira
