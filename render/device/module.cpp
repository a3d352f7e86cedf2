// kmrender: the graphics DLL. Its DDI entry points arrive with the renderer.
