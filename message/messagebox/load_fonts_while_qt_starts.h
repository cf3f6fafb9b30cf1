#pragma once

// Fontconfig reads and parses the system's whole font configuration the first
// time text is measured, after the toolkit has connected to the display and
// loaded its plugins and theme: some ten milliseconds on the path to the first
// frame. Started first thing in main, that work runs on another core while
// the toolkit starts, and the toolkit then finds the configuration loaded.
void startLoadingFontsWhileQtStarts();
