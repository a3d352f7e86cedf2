// spoolside: the spooler-side DLL. It carries the settings library; its spooler hooks
// arrive with the job processing.
