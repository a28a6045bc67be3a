#pragma once

namespace kovra::preview {

// Loads fontconfig's configuration once per process, before Pango asks for
// it. Fontconfig 2.14 drops part of what it parses from its configuration
// files without freeing it; in a leak-checked build the loading runs with
// LeakSanitizer paused so that its reports stay about this project's code.
void startFontconfig();

} // namespace kovra::preview
