// Prints the Khronos glTF validator's counts for one .glb file as "errors N warnings N", followed
// by the messages of every error and warning; exits 0 when the file could be validated.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require(path.join(__dirname, 'node_modules', 'gltf-validator'));

const file = process.argv[2];
validator
  .validateBytes(new Uint8Array(fs.readFileSync(file)), { maxIssues: 50 })
  .then((report) => {
    const issues = report.issues;
    console.log(`errors ${issues.numErrors} warnings ${issues.numWarnings}`);
    for (const message of issues.messages) {
      if (message.severity <= 1) console.log(`${message.code} ${message.pointer || ''} ${message.message}`);
    }
  })
  .catch((error) => {
    console.log(`failed ${error}`);
    process.exit(1);
  });
