// The scale an X desktop asks for: the Xft.dpi resource in the root window's
// RESOURCE_MANAGER property (GNOME, KDE Plasma and Xfce set it from their
// scaling setting), divided by 96.
//
// Like the window's header, this one carries no X11 header.
#pragma once

union _XEvent;

// Xft.dpi / 96 from the text of a resource database ("Xft.dpi:\t192\n..."):
// 1 when the text names no Xft.dpi, NaN when its value is not a number.
double XftDpiScale(const char* resources);

// The scale the display's RESOURCE_MANAGER asks for now (read afresh, so a
// change of the desktop's setting is seen), as XftDpiScale reads it.
double QueryDesktopScale(struct _XDisplay* display);

// Adds the root window's property changes to the events this client takes
// from it (keeping those selected already), so that IsDesktopScaleChange
// can see a new setting.
void SelectDesktopScaleChanges(struct _XDisplay* display);

// Whether the event is a change of the root window's RESOURCE_MANAGER.
bool IsDesktopScaleChange(struct _XDisplay* display, const union _XEvent& event);
