// Simulated instrument. Not yet built.
