// A plug-in-like library that holds the whole runtime and exports only what the runtime marks.
