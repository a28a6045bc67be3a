// A minimal companion service for the till: it answers a health check on the
// loopback interface only and stays alive until the till ends it.
// Port: KOVRA_NODE_SERVICE_PORT, 18733 when unset.
'use strict';

const http = require('http');

const port = Number(process.env.KOVRA_NODE_SERVICE_PORT || 18733);
const startedAt = new Date().toISOString();

const server = http.createServer((request, response) => {
    if (request.method === 'GET' && request.url === '/health') {
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify({ status: 'ok', pid: process.pid, startedAt }));
        return;
    }
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('not found\n');
});

server.on('error', (error) => {
    console.error(`node-service: ${error.message}`);
    process.exit(1);
});

server.listen(port, '127.0.0.1', () => {
    console.error(`node-service: listening on 127.0.0.1:${port}`);
});
