// Storage through the official client: the calls the app makes on its one private bucket.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { newOwner, client } from '../support/stack.mjs';

const BUCKET = 'compliance-docs';

async function ownerWithCompany(tag) {
  const owner = await newOwner(tag);
  const { data, error } = await owner.supabase.from('companies').insert({ user_id: owner.user.id }).select().single();
  if (error) throw error;
  return { ...owner, companyId: data.id, bucket: owner.supabase.storage.from(BUCKET) };
}

let a;
let b;
before(async () => {
  a = await ownerWithCompany('storage-a');
  b = await ownerWithCompany('storage-b');
});

const folderOf = (owner) => `${owner.companyId}/${randomUUID()}`;

test('upload, list, download, update and remove in the company folder', async () => {
  const folder = folderOf(a);
  const path = `${folder}/Tax Return 2024 (final).pdf`;

  const uploaded = await a.bucket.upload(path, Buffer.from('%PDF-1 first'), {
    contentType: 'application/pdf', cacheControl: '3600', upsert: false,
  });
  assert.equal(uploaded.error, null);
  assert.equal(uploaded.data.path, path);
  assert.equal(uploaded.data.fullPath, `${BUCKET}/${path}`);
  assert.ok(uploaded.data.id);

  const blob = await a.bucket.upload(`${folder}/notes/readme.txt`, new Blob(['from a blob'], { type: 'text/plain' }));
  assert.equal(blob.error, null);

  const listed = await a.bucket.list(folder);
  assert.equal(listed.error, null);
  // Sorted by the bytes of the name: upper case before lower case.
  assert.deepEqual(listed.data.map((entry) => entry.name), ['Tax Return 2024 (final).pdf', 'notes']);
  const [fileEntry, folderEntry] = listed.data;
  assert.equal(folderEntry.id, null);
  assert.equal(fileEntry.id, uploaded.data.id);
  assert.equal(fileEntry.metadata.size, 12);
  assert.equal(fileEntry.metadata.mimetype, 'application/pdf');
  assert.equal(fileEntry.metadata.cacheControl, 'max-age=3600');

  const downloaded = await a.bucket.download(path);
  assert.equal(downloaded.error, null);
  assert.equal(await downloaded.data.text(), '%PDF-1 first');
  assert.equal(downloaded.data.type, 'application/pdf');
  assert.equal(await (await a.bucket.download(`${folder}/notes/readme.txt`)).data.text(), 'from a blob');

  const updated = await a.bucket.update(path, Buffer.from('%PDF-1 second'), { contentType: 'application/pdf' });
  assert.equal(updated.error, null);
  assert.equal(updated.data.id, uploaded.data.id);
  assert.equal(await (await a.bucket.download(path)).data.text(), '%PDF-1 second');

  assert.equal((await a.bucket.exists(path)).data, true);
  const info = await a.bucket.info(path);
  assert.equal(info.error, null);
  assert.equal(info.data.size, 13);

  const removed = await a.bucket.remove([path, `${folder}/notes/readme.txt`]);
  assert.equal(removed.error, null);
  assert.deepEqual(removed.data.map((row) => row.name).sort(), [path, `${folder}/notes/readme.txt`].sort());
  const gone = await a.bucket.download(path);
  assert.ok(gone.error);
  assert.equal((await a.bucket.exists(path)).data, false);
});

test('an existing name is refused without upsert and replaced with it', async () => {
  const path = `${folderOf(a)}/logo.png`;
  assert.equal((await a.bucket.upload(path, Buffer.from('one'), { contentType: 'image/png' })).error, null);

  const duplicate = await a.bucket.upload(path, Buffer.from('two'), { contentType: 'image/png' });
  assert.ok(duplicate.error);
  assert.equal(duplicate.error.statusCode, '409');
  assert.equal(duplicate.error.message, 'The resource already exists');

  assert.equal((await a.bucket.upload(path, Buffer.from('three'), { contentType: 'image/png', upsert: true })).error, null);
  assert.equal(await (await a.bucket.download(path)).data.text(), 'three');
});

test('signed links open the object without credentials until they expire', async () => {
  const path = `${folderOf(a)}/my file ü.txt`;
  assert.equal((await a.bucket.upload(path, Buffer.from('signed'), { contentType: 'text/plain' })).error, null);

  const signed = await a.bucket.createSignedUrl(path, 3600);
  assert.equal(signed.error, null);
  const response = await fetch(signed.data.signedUrl);
  assert.equal(response.status, 200);
  assert.equal(await response.text(), 'signed');

  const many = await a.bucket.createSignedUrls([path, `${a.companyId}/missing.txt`], 60);
  assert.equal(many.error, null);
  assert.equal(await (await fetch(many.data[0].signedUrl)).text(), 'signed');
  assert.equal(many.data[1].signedUrl, null);
  assert.ok(many.data[1].error);

  const short = await a.bucket.createSignedUrl(path, 1);
  await new Promise((resolve) => setTimeout(resolve, 2100));
  const expired = await fetch(short.data.signedUrl);
  assert.equal(expired.status, 400);
  assert.equal((await expired.json()).code, 'InvalidJWT');
});

test("another company's folder and signed-out callers are refused", async () => {
  const path = `${folderOf(b)}/private.txt`;
  assert.equal((await b.bucket.upload(path, Buffer.from('b only'))).error, null);

  const intrusion = await a.bucket.upload(`${b.companyId}/planted.txt`, Buffer.from('x'));
  assert.ok(intrusion.error);
  assert.equal(intrusion.error.statusCode, '403');
  assert.ok((await a.bucket.download(path)).error);
  assert.ok((await a.bucket.createSignedUrl(path, 60)).error);
  assert.deepEqual((await a.bucket.remove([path])).data, []);
  assert.equal(await (await b.bucket.download(path)).data.text(), 'b only');

  const anonymous = client().storage.from(BUCKET);
  assert.ok((await anonymous.upload(`${a.companyId}/anon.txt`, Buffer.from('x'))).error);
  assert.deepEqual((await anonymous.list(b.companyId)).data, []);

  const dotted = await a.bucket.upload(`${a.companyId}/x/../../${b.companyId}/planted.txt`, Buffer.from('x'));
  assert.ok(dotted.error);
});
