// kmrender: the graphics DLL. Its DDI entry point arrives with the device record.
