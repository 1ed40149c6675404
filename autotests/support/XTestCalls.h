#pragma once
// The few Xlib and XTest calls the real-X tests make, declared here so that
// Xlib's macros stay out of the Qt code. Link with X11 and Xtst.
extern "C" {
typedef struct _XDisplay Display;
Display *XOpenDisplay(const char *name);
int XCloseDisplay(Display *display);
int XSync(Display *display, int discard);
unsigned long XKeysymToKeycode(Display *display, unsigned long keysym);
int XTestFakeMotionEvent(Display *display, int screen, int x, int y, unsigned long delay);
int XTestFakeButtonEvent(Display *display, unsigned int button, int isPress, unsigned long delay);
int XTestFakeKeyEvent(Display *display, unsigned int keycode, int isPress, unsigned long delay);
}
