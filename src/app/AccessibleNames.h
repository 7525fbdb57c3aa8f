#pragma once

class TMainForm;

// Names for the controls that show no text of their own, so that a screen
// reader can say what each is. The buttons are named by their hints
// (Application::setWidgetHint); this names the rest. Call once, after the
// window's components exist.
void nameForScreenReaders(TMainForm &form);
