#pragma once
// What a window manager sends when a window's close button is pressed: a
// WM_DELETE_WINDOW client message, through the X server of DISPLAY. Include
// last: Xlib's macros (Bool, None) clash with GoogleTest and Qt. Link with X11.
#include <X11/Xlib.h>

// False when there is no X display to send it through.
inline bool requestWindowClose(unsigned long window)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, Window(window), False, NoEventMask, &event) != 0;
    XCloseDisplay(display);   // flushes the request
    return sent;
}
