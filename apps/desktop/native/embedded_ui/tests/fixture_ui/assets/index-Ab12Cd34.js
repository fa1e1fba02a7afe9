console.log("main bundle");
