// A script that cannot run: its top level throws on line 4.
function MatUser() {}
var scale = 2;
throw new Error("scale " + scale + " is not allowed");
