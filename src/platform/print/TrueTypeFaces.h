#pragma once
// Where the TrueType faces that stand in for the standard PDF fonts lie: Liberation Sans, Serif and Mono share the
// widths of Helvetica, Times and Courier, so a text drawn in one of them fills the same space.

#include <QString>

namespace qvn::print {

enum class LiberationFamily { Sans, Serif, Mono };

// The file of the face ("LiberationSans-BoldItalic.ttf"), found through fontconfig or where Debian's
// fonts-liberation2 puts it; empty when it is not installed. Found once per face for the life of the program.
QString liberationFaceFile(LiberationFamily family, bool bold, bool italic);

} // namespace qvn::print
