// Start-up and the main window live here.
