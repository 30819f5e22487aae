// A fake of the maker's service on 127.0.0.1: it takes usage reports
// (POST /v1/reports, gzip-compressed JSON) and problem reports
// (POST /v1/issues, JSON), keeps what it was sent, and answers as a test
// tells it to.
'use strict';
const http = require('node:http');
const zlib = require('node:zlib');

async function startFakeMaker() {
  const fake = {
    reports: [],   // {headers, raw (compressed bytes), body (text)}
    issues: [],    // {headers, body (text), json}
    // The answer to the next problem reports: {status, body (text)}, or a
    // function of the request's JSON giving one.
    issueAnswer: () => ({ status: 200, body: JSON.stringify({ id: `R-${String(fake.issues.length).padStart(4, '0')}` }) }),
    issueDelay: 0,  // milliseconds before a problem report is answered
    reportStatus: 200,
    reportDelay: 0,  // milliseconds before a usage report is answered
  };
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', async () => {
      const raw = Buffer.concat(chunks);
      const path = new URL(req.url, 'http://127.0.0.1').pathname;
      if (req.method === 'POST' && path === '/v1/reports') {
        let body = '';
        try { body = (req.headers['content-encoding'] === 'gzip' ? zlib.gunzipSync(raw) : raw).toString('utf8'); } catch { body = null; }
        fake.reports.push({ headers: req.headers, raw, body });
        if (fake.reportDelay) await new Promise((r) => setTimeout(r, fake.reportDelay));
        if (res.destroyed) return;
        res.writeHead(fake.reportStatus, { 'content-type': 'application/json' });
        res.end('{}');
        return;
      }
      if (req.method === 'POST' && path === '/v1/issues') {
        const body = raw.toString('utf8');
        let json = null;
        try { json = JSON.parse(body); } catch { json = null; }
        fake.issues.push({ headers: req.headers, body, json });
        if (fake.issueDelay) await new Promise((r) => setTimeout(r, fake.issueDelay));
        if (res.destroyed) return;
        const answer = typeof fake.issueAnswer === 'function' ? fake.issueAnswer(json) : fake.issueAnswer;
        res.writeHead(answer.status, { 'content-type': 'application/json' });
        res.end(answer.body);
        return;
      }
      res.writeHead(404, { 'content-type': 'application/json' });
      res.end('{"error":"not found"}');
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  fake.url = `http://127.0.0.1:${server.address().port}`;
  fake.close = () => new Promise((resolve) => { server.closeAllConnections(); server.close(() => resolve()); });
  return fake;
}

module.exports = { startFakeMaker };
