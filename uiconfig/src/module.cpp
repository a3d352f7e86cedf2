// uiconfig: the printer interface DLL. It carries the settings library; its printer
// interface entry points arrive with the printer interface.
