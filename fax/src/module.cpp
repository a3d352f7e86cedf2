// telsend: the fax plug-in.
